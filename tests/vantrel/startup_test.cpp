// startup_test.cpp - the start-up steps' reports, their failures and the hand-over.

#include "capture.h"
#include "temp_dir.h"
#include "fault.h"
#include "sdl_fixture.h"
#include "vantrel.h"
#include "wrap_startup.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

namespace {

using StartupTest = SdlTest;

// The start-up sequence of the demonstration program, in its order, with a
// joystick to open as the console has.
void demo_startup()
{
    // video_init comes first because the transcript starts with its two report lines; 320 by 240
    // at 16 bits is the same mode that VideoInitReturnsDoubleBufferedScreen checks.
    video_init(320, 240, 16);
    // The offer is made just before the open, so joystick_open(0) on the next line finds a device
    // and its report line reads OK.
    joystick_stand_in::offer_next();
    joystick_open(0);
    font_system_init();
    // audio_init prints two report lines, and the second echoes its arguments: 22050, 2 and 4096
    // become "(22050hz, 2 channels, 4096 buffer)".
    audio_init(22050, 2, 4096);
    // The count 8 appears in the report line and is read back below through
    // Mix_AllocateChannels(-1).
    audio_allocate_channels(8);
}

TEST_F(StartupTest, DemoSequenceTranscript)
{
    // capture_stdout runs demo_startup and returns everything it printed as one string.
    std::string out = capture_stdout(demo_startup);
    // The tabs after each step's text are part of the expected output, so a change to a step's
    // wording must change its tab count as well.
    EXPECT_EQ(out,
              "Initializating SDL...\t\t\t\tOK\n"
              "Setting video mode...\t\t\t\tOK\n"
              "Opening joystick device...\t\t\tOK\n"
              "Initialize TrueType API...\t\t\tOK\n"
              "Initializing mixer...\t\t\t\tOK\n"
              "Audio settings\n"
              "(22050hz, 2 channels, 4096 buffer)...\t\tOK\n"
              "Allocating 8 mixing channels...\t\t\tOK\n");
    // SDL_WasInit returns only the requested bits that are started, so comparing with the full
    // mask checks that all three subsystems are up.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_AUDIO),
              Uint32(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_AUDIO));
    // A count of -1 asks the mixer how many channels it has without changing that number.
    EXPECT_EQ(Mix_AllocateChannels(-1), 8);
    EXPECT_TRUE(TTF_WasInit());
}

TEST_F(StartupTest, VideoInitReturnsDoubleBufferedScreen)
{
    // screen starts null, so the check below also catches a video_init that never assigned it.
    SDL_Surface *screen = nullptr;
    capture_stdout([&] { screen = video_init(320, 240, 16); });
    ASSERT_NE(screen, nullptr);
    // The returned surface is the same pointer that SDL holds as its video surface.
    EXPECT_EQ(screen, SDL_GetVideoSurface());
    EXPECT_EQ(screen->w, 320);
    EXPECT_EQ(screen->h, 240);
    EXPECT_EQ(screen->format->BitsPerPixel, 16);
    // video_init leaves the cursor hidden; SDL_QUERY reads the cursor state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(StartupTest, SdlStartFailureGoesOnToTheVideoMode)
{
    // fault::fail_next makes the next call of the named function fail, which here is the SDL_Init
    // inside video_init.
    fault::fail_next("SDL_Init");
    SDL_Surface *screen = nullptr;
    std::string out = capture_stdout([&] { screen = video_init(320, 240, 16); });
    // A failed SDL_Init prints ERROR, but video_init still goes on to set the mode, and that
    // succeeds.
    EXPECT_EQ(out, "Initializating SDL...\t\t\t\tERROR\n"
                   "Setting video mode...\t\t\t\tOK\n");
    // SDL_SetVideoMode starts video itself; nothing was shut down.
    EXPECT_NE(screen, nullptr);
    // Video is up only because the mode was set.
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
    // The joystick subsystem stays down; nothing else in this path would start it.
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_JOYSTICK));
}

TEST_F(StartupTest, VideoModeFailureShutsSdlDownAndReturnsNull)
{
    // The fault is armed on the mode set, so SDL_Init succeeds and the failure comes after it.
    fault::fail_next("SDL_SetVideoMode");
    // The pointer starts non-null (address 1, never dereferenced), so the null check below proves
    // that video_init assigned it.
    SDL_Surface *screen = reinterpret_cast<SDL_Surface *>(1);
    std::string out = capture_stdout([&] { screen = video_init(320, 240, 16); });
    EXPECT_EQ(out, "Initializating SDL...\t\t\t\tOK\n"
                   "Setting video mode...\t\t\t\tERROR\n");
    EXPECT_EQ(screen, nullptr);
    // After the failed mode set, SDL_Quit has stopped every subsystem, not only video.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    // fault::calls records the wrapped calls in order: the quit comes right after the failed mode
    // set, and no other wrapped call is made.
    EXPECT_EQ(fault::calls(), (std::vector<std::string>{"SDL_Init", "SDL_SetVideoMode", "SDL_Quit"}));

    // The next step still runs, and finds no joystick with SDL down.
    std::string next = capture_stdout([] { joystick_open(0); });
    // joystick_open still prints its line, and with SDL stopped it reports ERROR.
    EXPECT_EQ(next, "Opening joystick device...\t\t\tERROR\n");
}

TEST_F(StartupTest, JoystickOpenThatFailsReportsError)
{
    // Video is started first, so the failure can come only from the index.
    capture_stdout([] { video_init(320, 240, 16); });
    std::string out = capture_stdout([] { joystick_open(-1); }); // no index SDL accepts
    EXPECT_EQ(out, "Opening joystick device...\t\t\tERROR\n");
}

TEST_F(StartupTest, AudioStartFailureShutsSdlDownAndOpensTheMixerAnyway)
{
    capture_stdout([] { video_init(320, 240, 16); });
    // fault::clear empties the call log, so the list checked below holds only audio_init's calls.
    fault::clear();
    // This arms the SDL_Init inside audio_init, because video_init's SDL_Init has already run.
    fault::fail_next("SDL_Init");
    std::string out = capture_stdout([] { audio_init(22050, 2, 4096); });
    // The mixer line reads ERROR because SDL_Init failed, yet Mix_OpenAudio still runs and its
    // settings line reads OK.
    EXPECT_EQ(out, "Initializing mixer...\t\t\t\tERROR\n"
                   "Audio settings\n(22050hz, 2 channels, 4096 buffer)...\t\tOK\n");
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)); // SDL_Quit took the video down too
    // Order on this path: the failed SDL_Init, then SDL_Quit, then Mix_OpenAudio, which runs
    // regardless.
    EXPECT_EQ(fault::calls(), (std::vector<std::string>{"SDL_Init", "SDL_Quit", "Mix_OpenAudio"}));

    std::string next = capture_stdout([] { audio_allocate_channels(8); });
    // Allocation works on the mixer that was opened after SDL was quit.
    EXPECT_EQ(next, "Allocating 8 mixing channels...\t\t\tOK\n");
}

TEST_F(StartupTest, MixerOpenFailureClosesTheMixerThenSdl)
{
    capture_stdout([] { video_init(320, 240, 16); });
    fault::clear();
    fault::fail_next("Mix_OpenAudio");
    // Rate 44100, one channel and a 1024 buffer show that the settings line echoes the arguments
    // exactly as passed, so it reads "1 channels".
    std::string out = capture_stdout([] { audio_init(44100, 1, 1024); });
    EXPECT_EQ(out, "Initializing mixer...\t\t\t\tOK\n"
                   "Audio settings\n(44100hz, 1 channels, 1024 buffer)...\t\tERROR\n");
    // The teardown order on this failure is to close the mixer before quitting SDL.
    EXPECT_EQ(fault::calls(),
              (std::vector<std::string>{"SDL_Init", "Mix_OpenAudio", "Mix_CloseAudio", "SDL_Quit"}));
    // Mix_QuerySpec returns 0 when the mixer is not open.
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST_F(StartupTest, ChannelAllocationFailureShutsNothingDown)
{
    // The full sequence runs first, so the failure below hits a mixer that is already open.
    capture_stdout(demo_startup);
    fault::fail_next("Mix_AllocateChannels");
    std::string out = capture_stdout([] { audio_allocate_channels(16); });
    EXPECT_EQ(out, "Allocating 16 mixing channels...\t\t\tERROR\n");
    // A failed allocation leaves the mixer open and video and audio still running.
    EXPECT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO));
}

TEST_F(StartupTest, TrueTypeFailureShutsSdlDown)
{
    capture_stdout([] { video_init(320, 240, 16); });
    // The fault is armed on TTF_Init, which font_system_init calls.
    fault::fail_next("TTF_Init");
    std::string out = capture_stdout(font_system_init);
    EXPECT_EQ(out, "Initialize TrueType API...\t\t\tERROR\n");
    // A failed font system start quits every SDL subsystem, video included.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);

    // audio_init afterwards reports OK on both lines, because it calls SDL_Init itself.
    std::string next = capture_stdout([] { audio_init(22050, 2, 4096); });
    EXPECT_EQ(next, "Initializing mixer...\t\t\t\tOK\n"
                    "Audio settings\n(22050hz, 2 channels, 4096 buffer)...\t\tOK\n");
}

TEST_F(StartupTest, QuitCallsPrintNothingAndShutDown)
{
    capture_stdout(demo_startup);
    // Only the audio and font quits are captured here; video_quit is captured separately below, so
    // its output and its effect are checked on their own.
    std::string out = capture_stdout([] {
        audio_quit();
        font_system_quit();
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(TTF_WasInit());
    // video_quit prints nothing and leaves no subsystem running.
    EXPECT_EQ(capture_stdout(video_quit), "");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

// A script that reports how it was started, in a fresh temporary folder.
struct ScriptDir {
    // TempDir creates a fresh folder; file() writes a file into it and returns that file's path.
    TempDir dir{"vantrel-exec"};
    // The script prints $0 and $#, then exits with 7, so the parent can tell from both the output
    // and the exit status that the script ran and not the child's test code.
    std::string script = dir.file("prog", "#!/bin/sh\necho \"started $0 $#\"\nexit 7\n");

    // Mode 0755 makes the script executable, which the exec needs.
    ScriptDir() { chmod(script.c_str(), 0755); }
};

TEST(HandOver, RunProgramReplacesTheProcess)
{
    ScriptDir prog;
    int pipefd[2];
    // The pipe carries the child's stdout back to the parent.
    ASSERT_EQ(pipe(pipefd), 0);
    // fork keeps the exec in the child, so only the child is replaced and the parent stays to run
    // the checks.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child's stdout is redirected to the pipe before the exec, so the script's echo goes
        // into the pipe.
        dup2(pipefd[1], STDOUT_FILENO);
        close(pipefd[0]);
        // hw_run_program returns only if the exec failed; when it succeeds, the child becomes the
        // script.
        hw_run_program(prog.script.c_str());
        _exit(99); // only reached when the exec failed
    }
    // The parent closes its write end, so read sees end of file once the child, the only writer
    // left, exits.
    close(pipefd[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    // Reads until read returns 0 (end of file) or an error.
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    // waitpid reaps the child. An exit status of 7 comes from the script, while 99 would mean the
    // exec returned.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    // argv[0] is the path itself, and there are no further arguments.
    EXPECT_EQ(out, "started " + prog.script + " 0\n");
}

TEST(HandOver, MissingProgramReturnsMinusOne)
{
    // The inner check sits inside the captured lambda, so the call is checked both for its result
    // of -1 and for printing nothing.
    EXPECT_EQ(capture_stdout([] { EXPECT_EQ(hw_run_program("/nonexistent/vantrel-program"), -1); }), "");
}

TEST(HandOver, MissingMenuReturnsMinusOneAndGoesOn)
{
    // With the menu program installed, hw_return_to_menu would not return -1, so the checks below
    // could not hold.
    if (access("/usr/gp2x/gp2xmenu", X_OK) == 0)
        GTEST_SKIP() << "a menu program is installed on this machine";
    char before[PATH_MAX];
    // The working folder is read before and after the call to see whether hw_return_to_menu
    // changed directory.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // Like hw_run_program, a failed hand-over to the menu returns -1 and prints nothing.
    EXPECT_EQ(capture_stdout([] { EXPECT_EQ(hw_return_to_menu(), -1); }), "");
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    // Without /usr/gp2x the change of directory fails and the folder stays.
    if (access("/usr/gp2x", F_OK) != 0)
        EXPECT_STREQ(after, before);
    else
        EXPECT_STREQ(after, "/usr/gp2x");
}

} // namespace
