// exit_test.cpp - a program that exits while another of its threads still
// draws on the console SDL and the model, with a timed script running: the
// process ends with the program's status, and nothing touches the model's
// state after it is gone (the sanitizer builds report any such use).
#include "SDL.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

std::atomic<unsigned long> frames_drawn; // by the drawing thread
std::atomic<bool> exiting;               // the case's exit has begun

// Runs last at exit, after every exit handler and destructor registered once
// the libraries were loaded (the model's among them), and holds the process
// until the drawing thread has drawn a few more frames: it keeps going through
// the whole exit, as it may in any program. The bound keeps a thread that is
// stuck from holding the exit for ever.
void draw_on_at_exit()
{
    if (!exiting)
        return;
    const unsigned long until = frames_drawn + 5;
    for (int waited = 0; frames_drawn < until && waited < 20000; ++waited)
        usleep(1000);
}

// Registered before any library's constructor runs, so that it runs last.
void register_before_the_libraries(int, char **, char **)
{
    atexit(draw_on_at_exit);
}
__attribute__((section(".preinit_array"), used)) void (*register_early)(int, char **, char **) =
    register_before_the_libraries;

// Fills and flips the screen through the blitter and the page flip, and reads
// the buttons (/dev/GPIO), frame after frame, until the process is gone.
void draw(SDL_Surface *screen)
{
    for (Uint32 colour = 0;; colour += 0x0841) {
        SDL_FillRect(screen, nullptr, colour);
        SDL_Flip(screen);
        SDL_JoystickUpdate();
        ++frames_drawn;
    }
}

TEST(ExitTest, AThreadDrawingWhileTheProgramExitsLeavesItsStatus)
{
    // Times that run beside the drawing (on the model's thread, or at the
    // drawing's reads and frames), and one still to come at exit, so that the
    // model's thread is stopped there.
    TempDir dir{"exit-test"};
    const std::string script = dir.file("exit.script",
                                        "1ms press 1\n"
                                        "2ms release 1\n"
                                        "3ms snapshot " + dir.path() + "/a.png\n"
                                        "4ms buttons 0x10\n"
                                        "6 snapshot " + dir.path() + "/b.png\n"
                                        "60000ms press 2\n");
    setenv("MMSP2_SCRIPT", script.c_str(), 1);
    EXPECT_EXIT(
        {
            if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0 || !SDL_JoystickOpen(0))
                _exit(3);
            SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
            if (!screen)
                _exit(4);
            // A hang fails the case instead of holding the run (SDL's start
            // leaves SIGALRM ignored).
            signal(SIGALRM, SIG_DFL);
            alarm(60);
            std::thread(draw, screen).detach();
            while (frames_drawn < 10)
                usleep(1000);
            exiting = true;
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    unsetenv("MMSP2_SCRIPT");
}

} // namespace
