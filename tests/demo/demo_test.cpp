// demo_test.cpp - the demo from start-up to hand-over under the harness:
// its transcript, the button actions, the picture and the missing assets.

#include "capture.h"
#include "deadline.h"
#include "demo.h"
#include "demo_transcript.h"
#include "harness.h"
#include "sdl_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

int demo_program_main(int argc, char **argv); // the demo's main, renamed

namespace {

namespace fs = std::filesystem;

const char *const kAssets[] = {"image.bmp", "font.ttf", "music.mp3", "sound.wav"};

const std::string kStartup = demo_startup_steps("");

// The demo's image, as the asset recipe draws it.
const int kImageWidth = 80;
const int kImageHeight = 48;

// Runs the demo in a fresh working directory that holds its assets, less the
// ones a test leaves out.
class DemoTest : public SdlTest {
protected:
    void SetUp() override
    {
        SdlTest::SetUp();
        for (const char *asset : kAssets)
            fs::copy_file(fs::path(VANTREL_DEMO_ASSET_DIR) / asset, fs::path(dir_.path()) / asset);
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
    }

    void TearDown() override
    {
        SdlTest::TearDown();
        fs::current_path(previous_);
    }

    // The demo's whole standard output, from start-up to hand-over.
    // A run has a bound of its own, so that a fault which keeps one of the
    // demo's waits (the music's fades) from ending fails the test at once.
    std::string run_demo()
    {
        return capture_stdout([] {
            char name[] = "vantrel-demo";
            char *argv[] = {name, nullptr};
            within(std::chrono::seconds(60), [&] { demo_program_main(1, argv); });
        });
    }

    // Button 8 in frame `frame`: the demo's last frame.
    static void quit_at(int frame)
    {
        harness::schedule({frame, harness::Action::press, 8});
    }

    TempDir dir_{"vantrel-demo"};
    fs::path previous_;
};

// Test names for the tables of cases.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

std::string transcript(const std::string &loop_output = "")
{
    return kStartup + demo_loading_steps("") + loop_output + kDemoCleanUp;
}

struct Rgb {
    int r, g, b;
};

std::ostream &operator<<(std::ostream &out, const Rgb &c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A pixel of a screenshot file, as red, green and blue bytes.
Rgb screenshot_pixel(const char *path, int x, int y)
{
    SDL_Surface *shot = SDL_LoadBMP(path);
    if (!shot)
        return {-1, -1, -1};
    const Uint8 *at = static_cast<const Uint8 *>(shot->pixels) + y * shot->pitch +
                      x * shot->format->BytesPerPixel;
    Uint32 value = 0;
    memcpy(&value, at, shot->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(value, shot->format, &r, &g, &b);
    SDL_FreeSurface(shot);
    return {r, g, b};
}

// The screen holds 16-bit RGB565: colours come back a few steps off.
testing::AssertionResult near(const Rgb &got, const Rgb &want)
{
    const int tolerance = 12;
    if (abs(got.r - want.r) <= tolerance && abs(got.g - want.g) <= tolerance &&
        abs(got.b - want.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << got << " is not near " << want;
}

TEST_F(DemoTest, RunWithNothingFailingPrintsEveryStepInOrder)
{
    quit_at(3);
    EXPECT_EQ(run_demo(), transcript());
    EXPECT_TRUE(harness::handed_over());
    EXPECT_EQ(harness::frames_flipped(), 4);
}

TEST_F(DemoTest, QuitFrameIsDrawnAndFlippedInFull)
{
    // Button 8 with the zoom and the stick in the same frame: all of them act.
    quit_at(4);
    harness::hold(18, 4, 4);
    harness::hold(6, 4, 4);
    harness::schedule({4, harness::Action::screenshot, 0});
    run_demo();

    EXPECT_EQ(demo_quit, 1);
    EXPECT_EQ(harness::frames_started(), 5);
    EXPECT_EQ(harness::frames_flipped(), 5);
    ASSERT_EQ(harness::image_steps().size(), 1u);
    EXPECT_EQ(harness::image_steps()[0].frame, 4);
    EXPECT_EQ(demo_box_x, 121);
    EXPECT_TRUE(harness::handed_over());
    // The last frame's picture has the box one pixel to the right, and the
    // frame counter drawn after it.
    EXPECT_TRUE(near(screenshot_pixel("screenshot000.bmp", 120, 130), {255, 0, 0}));
    EXPECT_TRUE(near(screenshot_pixel("screenshot000.bmp", 119, 130), {255, 255, 255}));
}

// The music fades in over 2000 ms. Quitting while it still fades in starts no
// fade-out, and music_free stops the music at once; quitting later fades it
// out, and music_free waits for the fade to end, about 2000 ms.
struct QuitCase {
    const char *name;
    int quit_frame;
    Mix_Fading fading; // when music_free is called
    bool waits;        // music_free lasts a second of mixing or more
};

const QuitCase kQuitCases[] = {
    {"WhileMusicFadesIn", 2, MIX_FADING_IN, false},
    {"AfterTheFadeIn", 180, MIX_FADING_OUT, true}, // about 3 s in
};

void PrintTo(const QuitCase &c, std::ostream *out)
{
    *out << c.name;
}

class DemoQuitTest : public DemoTest, public testing::WithParamInterface<QuitCase> {
};

TEST_P(DemoQuitTest, CleanUpFadesOnlyMusicThatHasFadedIn)
{
    const QuitCase &c = GetParam();
    quit_at(c.quit_frame);
    run_demo();
    const harness::MusicFree &freed = harness::music_free_seen();
    ASSERT_TRUE(freed.called);
    EXPECT_EQ(freed.fading, c.fading);
    // The demo mixes 4096 samples at 22050 Hz a step, 185 ms of sound.
    EXPECT_EQ(freed.steps * 185 >= 1000, c.waits) << freed.steps << " mixing steps";
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_TRUE(harness::handed_over());
}

INSTANTIATE_TEST_SUITE_P(Quit, DemoQuitTest, testing::ValuesIn(kQuitCases), case_name<QuitCase>);

TEST_F(DemoTest, SoundHeldReportsEachFrameOnceAllChannelsAreBusy)
{
    // The sound lasts a second: frames 0 to 7 take the 8 channels, frames 8
    // to 11 find none free.
    harness::hold(13, 0, 11);
    quit_at(12);
    std::string errors;
    for (int frame = 8; frame <= 11; ++frame)
        errors += "Error playing channel.\n";
    EXPECT_EQ(run_demo(), transcript(errors));
}

// Buttons 18, 10 and 11 held: the image sizes that the zooms and the turns make.
TEST_F(DemoTest, ZoomGrowsTheImageByATenthEachFrame)
{
    harness::hold(18, 0, 3);
    quit_at(3);
    run_demo();
    const auto &steps = harness::image_steps();
    ASSERT_EQ(steps.size(), 4u);
    double w = kImageWidth, h = kImageHeight;
    for (size_t i = 0; i < steps.size(); ++i) {
        w *= 1.1;
        h *= 1.1;
        EXPECT_EQ(steps[i].frame, int(i));
        EXPECT_STREQ(steps[i].call, "surface_zoom");
        EXPECT_NEAR(steps[i].w, w, 1.0) << "step " << i;
        EXPECT_NEAR(steps[i].h, h, 1.0) << "step " << i;
    }
}

// Each turn makes width and height change places, from the image as loaded
// on; smoothing may add an edge pixel on each side.
void expect_quarter_turns(const std::vector<harness::ImageStep> &steps)
{
    int w = kImageWidth, h = kImageHeight;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_STREQ(steps[i].call, "surface_rotate");
        EXPECT_NEAR(steps[i].w, h, 2) << "step " << i;
        EXPECT_NEAR(steps[i].h, w, 2) << "step " << i;
        w = steps[i].w;
        h = steps[i].h;
    }
}

TEST_F(DemoTest, TurnButtonHeldTurnsAQuarterEachFrame)
{
    harness::hold(10, 0, 2);
    quit_at(2);
    run_demo();
    const auto &steps = harness::image_steps();
    ASSERT_EQ(steps.size(), 3u);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].frame, int(i));
    expect_quarter_turns(steps);
}

TEST_F(DemoTest, BothTurnButtonsTurnOneWayAndBackInEachFrame)
{
    harness::hold(10, 0, 1);
    harness::hold(11, 0, 1);
    quit_at(1);
    run_demo();
    const auto &steps = harness::image_steps();
    ASSERT_EQ(steps.size(), 4u);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].frame, int(i / 2));
    expect_quarter_turns(steps);
    // After each frame the image lies as it was loaded, wider than high.
    EXPECT_GT(steps[1].w, steps[1].h);
    EXPECT_GT(steps[3].w, steps[3].h);
}

TEST_F(DemoTest, ImageButtonsHeldTogetherZoomThenTurnEachOnTheLastResult)
{
    harness::hold(18, 0, 0);
    harness::hold(10, 0, 0);
    harness::hold(11, 0, 0);
    quit_at(1);
    run_demo();
    const auto &steps = harness::image_steps();
    ASSERT_EQ(steps.size(), 3u);
    const char *calls[] = {"surface_zoom", "surface_rotate", "surface_rotate"};
    const double amounts[] = {1.1, -90.0, 90.0};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_STREQ(steps[i].call, calls[i]);
        EXPECT_EQ(steps[i].amount, amounts[i]);
        if (i > 0) {
            EXPECT_EQ(steps[i].source_w, steps[i - 1].w);
            EXPECT_EQ(steps[i].source_h, steps[i - 1].h);
        }
    }
    EXPECT_EQ(steps[0].source_w, kImageWidth);
}

TEST_F(DemoTest, TurnedImageShowsItsLeftBarAlongTheTop)
{
    // A quarter turn clockwise puts the image's dark blue left bar along its
    // top edge, where the unturned image has nothing (above its top).
    harness::schedule({0, harness::Action::screenshot, 0});
    harness::hold(10, 1, 1);
    harness::schedule({1, harness::Action::screenshot, 0});
    quit_at(1);
    run_demo();
    EXPECT_TRUE(near(screenshot_pixel("screenshot000.bmp", 177, 88), {255, 255, 255}));
    EXPECT_TRUE(near(screenshot_pixel("screenshot001.bmp", 177, 88), {0, 0, 128}));
}

struct StickCase {
    const char *name;
    std::initializer_list<int> buttons; // held from frame 0 to the quit frame
    int frames;
    int box_x, box_y;                   // where the box ends
};

const StickCase kStickCases[] = {
    {"RightLeavesTheScreen", {6}, 205, 325, 110},
    {"UpAndRightTogether", {0, 6}, 115, 235, -5},
    {"UpRightDiagonal", {7}, 115, 235, -5},
    {"UpRightWithUpHeldCountsAsUpOnly", {0, 7}, 20, 120, 90},
    {"DownLeftWithLeftHeldCountsAsLeftOnly", {3, 2}, 20, 100, 110},
};

void PrintTo(const StickCase &c, std::ostream *out)
{
    *out << c.name;
}

class DemoStickTest : public DemoTest, public testing::WithParamInterface<StickCase> {
};

TEST_P(DemoStickTest, MovesTheBoxOnePixelPerFrame)
{
    const StickCase &c = GetParam();
    for (int button : c.buttons)
        harness::hold(button, 0, c.frames - 1);
    quit_at(c.frames - 1);
    run_demo();
    EXPECT_EQ(harness::frames_flipped(), c.frames);
    EXPECT_EQ(demo_box_x, c.box_x);
    EXPECT_EQ(demo_box_y, c.box_y);
}

INSTANTIATE_TEST_SUITE_P(Stick, DemoStickTest, testing::ValuesIn(kStickCases), case_name<StickCase>);

// The counter, against a clock that the harness sets per frame.
struct CounterCase {
    const char *name;
    time_t (*seconds)(int moment);
    int frames;
    std::vector<std::pair<int, int>> changes; // (frame, value shown from it on)
};

const CounterCase kCounterCases[] = {
    // The first interval runs from frame 0 to frame 10, the first to see a
    // later second; each later one from the frame after to the next change.
    {"SecondChangesBetweenFrames", [](int moment) { return time_t(1000 + moment / 20); }, 35,
     {{0, 0}, {10, 11}, {20, 10}, {30, 10}}},
    {"SecondChangesDuringAFrame", [](int moment) { return time_t(1000 + (moment + 1) / 20); }, 25,
     {{0, 0}, {9, 10}, {19, 10}}},
    {"SteadySixtyFramesASecond", [](int moment) { return time_t(1000 + moment / 120); }, 130,
     {{0, 0}, {60, 61}, {120, 60}}},
    // Set back at frame 10: the difference stays below 1 until the clock
    // passes the stamp of frame 0 again, at frame 20.
    {"ClockSetBack",
     [](int moment) { return time_t(moment < 20 ? 500 : moment < 40 ? 300 : 501); }, 25,
     {{0, 0}, {20, 21}}},
};

void PrintTo(const CounterCase &c, std::ostream *out)
{
    *out << c.name;
}

class DemoCounterTest : public DemoTest, public testing::WithParamInterface<CounterCase> {
};

TEST_P(DemoCounterTest, ShowsTheFramesOfTheLastInterval)
{
    const CounterCase &c = GetParam();
    harness::set_clock(c.seconds);
    quit_at(c.frames - 1);
    run_demo();
    std::vector<int> expected;
    for (int frame = 0; frame < c.frames; ++frame) {
        int value = 0;
        for (const auto &change : c.changes) {
            if (change.first <= frame)
                value = change.second;
        }
        expected.push_back(value);
    }
    EXPECT_EQ(harness::counter_shown(), expected);
}

INSTANTIATE_TEST_SUITE_P(Counter, DemoCounterTest, testing::ValuesIn(kCounterCases), case_name<CounterCase>);

struct PixelCase {
    const char *what;
    int x, y;
    Rgb colour;
};

// Frame 2 with no button pressed. Blends over white: 255 - alpha for the
// colours that the shape lacks.
const PixelCase kPicture[] = {
    {"white background", 10, 230, {255, 255, 255}},
    {"white background, right", 300, 200, {255, 255, 255}},
    {"green triangle", 230, 105, {102, 255, 102}},
    {"blue circle", 70, 100, {68, 68, 255}},
    {"red ellipse", 140, 85, {255, 34, 34}},
    {"image's orange block", 188, 135, {255, 128, 0}},
    {"image's white field, keyed", 185, 115, {255, 255, 255}},
    {"box fill, blue", 125, 146, {85, 85, 255}},
    {"box border, left", 119, 130, {255, 0, 0}},
    {"box border, right", 161, 130, {255, 0, 0}},
    {"box border, top", 140, 109, {255, 0, 0}},
    {"box border, bottom", 140, 151, {255, 0, 0}},
    {"outside the border", 118, 130, {255, 255, 255}},
};

TEST_F(DemoTest, ScreenshotShowsTheFrameWhereItBelongs)
{
    harness::schedule({2, harness::Action::screenshot, 0});
    quit_at(2);
    run_demo();
    for (const PixelCase &p : kPicture)
        EXPECT_TRUE(near(screenshot_pixel("screenshot000.bmp", p.x, p.y), p.colour)) << p.what;
}

struct MissingCase {
    const char *file;
    const char *output; // what the run prints from the loading steps on
};

const MissingCase kMissing[] = {
    // The image and the font steps shut SDL down: nothing is drawn, and the
    // music, whose audio device is gone, is stopped without a fade.
    {"image.bmp",
     "Loading \"image.bmp\"...\t\t\t\tERROR\n"
     "Loading \"font.ttf\"...\t\t\t\tOK\n"
     "Loading \"music.mp3\"...\t\t\t\tOK\n"
     "Loading \"sound.wav\"...\t\t\t\tOK\n"
     "Playing music (MP3 format)...\t\t\tOK\n"},
    {"font.ttf",
     "Loading \"image.bmp\"...\t\t\t\tOK\n"
     "Loading \"font.ttf\"...\t\t\t\tERROR\n"
     "Loading \"music.mp3\"...\t\t\t\tOK\n"
     "Loading \"sound.wav\"...\t\t\t\tOK\n"
     "Playing music (MP3 format)...\t\t\tOK\n"},
    // The music and the sound steps shut nothing down: the loop runs.
    {"music.mp3",
     "Loading \"image.bmp\"...\t\t\t\tOK\n"
     "Loading \"font.ttf\"...\t\t\t\tOK\n"
     "Loading \"music.mp3\"...\t\t\t\tERROR\n"
     "Loading \"sound.wav\"...\t\t\t\tOK\n"
     "Playing music (Unknown format)...\t\t\tERROR\n"},
    {"sound.wav",
     "Loading \"image.bmp\"...\t\t\t\tOK\n"
     "Loading \"font.ttf\"...\t\t\t\tOK\n"
     "Loading \"music.mp3\"...\t\t\t\tOK\n"
     "Loading \"sound.wav\"...\t\t\t\tERROR\n"
     "Playing music (MP3 format)...\t\t\tOK\n"
     "Error playing channel.\n"},
};

void PrintTo(const MissingCase &c, std::ostream *out)
{
    *out << c.file << " missing";
}

class DemoMissingAssetTest : public DemoTest, public testing::WithParamInterface<MissingCase> {
};

TEST_P(DemoMissingAssetTest, RunsToTheHandOver)
{
    const MissingCase &c = GetParam();
    fs::remove(c.file);
    harness::hold(13, 1, 1);
    quit_at(2);
    EXPECT_EQ(run_demo(), std::string(kStartup) + c.output + kDemoCleanUp);
    EXPECT_TRUE(harness::handed_over());
}

INSTANTIATE_TEST_SUITE_P(Assets, DemoMissingAssetTest, testing::ValuesIn(kMissing),
                         [](const testing::TestParamInfo<MissingCase> &info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// A start-up step that shuts SDL down leaves no screen: the demo loads what
// it can without it (the image decodes but has no screen format to take, so
// it stays out), runs no frame, and goes on to the clean-up and the hand-over.
struct StartupFailureCase {
    const char *name;
    const char *variable, *value; // names a driver that does not exist
    const char *output;           // everything before "Closing font..."
};

const StartupFailureCase kStartupFailures[] = {
    {"NoVideoDriver", "SDL_VIDEODRIVER", "no-such-driver",
     "Initializating SDL...\t\t\t\tERROR\n"
     "Setting video mode...\t\t\t\tERROR\n"
     "Opening joystick device...\t\t\tERROR\n"
     "Initialize TrueType API...\t\t\tOK\n"
     "Initializing mixer...\t\t\t\tOK\n"
     "Audio settings\n"
     "(22050hz, 2 channels, 4096 buffer)...\t\tOK\n"
     "Allocating 8 mixing channels...\t\t\tOK\n"
     "Loading \"image.bmp\"...\t\t\t\tOK\n"
     "Loading \"font.ttf\"...\t\t\t\tOK\n"
     "Loading \"music.mp3\"...\t\t\t\tOK\n"
     "Loading \"sound.wav\"...\t\t\t\tOK\n"
     "Playing music (MP3 format)...\t\t\tOK\n"},
    // The mixer's failed open closes it and shuts SDL down: no sample loads
    // and no music starts.
    {"NoAudioDriver", "SDL_AUDIODRIVER", "no-such-driver",
     "Initializating SDL...\t\t\t\tOK\n"
     "Setting video mode...\t\t\t\tOK\n"
     "Opening joystick device...\t\t\tOK\n"
     "Initialize TrueType API...\t\t\tOK\n"
     "Initializing mixer...\t\t\t\tOK\n"
     "Audio settings\n"
     "(22050hz, 2 channels, 4096 buffer)...\t\tERROR\n"
     "Allocating 8 mixing channels...\t\t\tOK\n"
     "Loading \"image.bmp\"...\t\t\t\tOK\n"
     "Loading \"font.ttf\"...\t\t\t\tOK\n"
     "Loading \"music.mp3\"...\t\t\t\tOK\n"
     "Loading \"sound.wav\"...\t\t\t\tERROR\n"
     "Playing music (MP3 format)...\t\t\tERROR\n"},
};

void PrintTo(const StartupFailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class DemoStartupFailureTest : public DemoTest,
                               public testing::WithParamInterface<StartupFailureCase> {
};

TEST_P(DemoStartupFailureTest, RunsToTheHandOverWithoutAFrame)
{
    const StartupFailureCase &c = GetParam();
    setenv(c.variable, c.value, 1);
    quit_at(0);
    EXPECT_EQ(run_demo(), std::string(c.output) + kDemoCleanUp);
    EXPECT_EQ(harness::frames_started(), 0);
    EXPECT_TRUE(harness::handed_over());
}

INSTANTIATE_TEST_SUITE_P(Startup, DemoStartupFailureTest, testing::ValuesIn(kStartupFailures),
                         case_name<StartupFailureCase>);

// The main job's script parses, and a bad line is reported with its place.
TEST(DemoScript, MainJobScriptLoads)
{
    std::string error;
    EXPECT_TRUE(harness::load_script(VANTREL_DEMO_SCRIPT, &error)) << error;
}

TEST(DemoScript, BadLineNamesFileLineAndReason)
{
    struct Case {
        const char *line, *reason;
    } cases[] = {
        {"x press 3", "frame \"x\" is not a frame number"},
        {"5 push 3", "unknown command \"push\""},
        {"5 press 19", "press takes one button number from 0 to 18"},
        {"5 release", "release takes one button number from 0 to 18"},
        {"5 screenshot 2", "screenshot takes no argument"},
    };
    char path[] = "/tmp/vantrel-demo-script-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const Case &c : cases) {
        FILE *f = fopen(path, "w");
        fprintf(f, "# a comment\n10 press 8  # quit\n%s\n", c.line);
        fclose(f);
        std::string error;
        EXPECT_FALSE(harness::load_script(path, &error)) << c.line;
        EXPECT_EQ(error, std::string(path) + ":3: " + c.reason);
    }
    unlink(path);
}

} // namespace
