// startup.cpp - the first and last calls of a Vantrel program: bring up SDL's
// video, joystick, audio, mixer and TrueType renderer with step reports, shut
// them down, and hand the console over to another program.

#include "vantrel.h"

#include <stdio.h>   // printf, puts: the step reports
#include <unistd.h>  // chdir, execl: the hand-over

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

namespace {

const char *const kMenuDir = "/usr/gp2x";
const char *const kMenuProgram = "/usr/gp2x/gp2xmenu";

} // namespace

extern "C" SDL_Surface *video_init(int width, int height, int bpp)
{
    printf("Initializating SDL...");
    // SDL_SetVideoMode starts the video subsystem itself, so a failed start goes on.
    puts(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0 ? "\t\t\t\tERROR" : "\t\t\t\tOK");

    printf("Setting video mode...");
    SDL_Surface *screen = SDL_SetVideoMode(width, height, bpp, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (screen) {
        puts("\t\t\t\tOK");
    } else {
        puts("\t\t\t\tERROR");
        SDL_Quit();
    }

    SDL_ShowCursor(SDL_DISABLE);
    return screen;
}

extern "C" void video_quit(void)
{
    SDL_Quit();
}

extern "C" void joystick_open(int index)
{
    printf("Opening joystick device...");
    // The handle stays open inside SDL; its events arrive through the queue.
    puts(SDL_JoystickOpen(index) ? "\t\t\tOK" : "\t\t\tERROR");
}

extern "C" void audio_init(int frequency, int channels, int chunk_size)
{
    printf("Initializing mixer...");
    if (SDL_Init(SDL_INIT_AUDIO) == -1) {
        puts("\t\t\t\tERROR");
        SDL_Quit();
    } else {
        puts("\t\t\t\tOK");
    }

    printf("Audio settings\n(%ihz, %i channels, %i buffer)...", frequency, channels, chunk_size);
    if (Mix_OpenAudio(frequency, AUDIO_S16LSB, channels, chunk_size) < 0) {
        puts("\t\tERROR");
        Mix_CloseAudio();
        SDL_Quit();
    } else {
        puts("\t\tOK");
    }
}

extern "C" void audio_quit(void)
{
    Mix_CloseAudio();
}

extern "C" void audio_allocate_channels(int count)
{
    printf("Allocating %i mixing channels...", count);
    puts(Mix_AllocateChannels(count) < 0 ? "\t\t\tERROR" : "\t\t\tOK");
}

extern "C" void font_system_init(void)
{
    printf("Initialize TrueType API...");
    if (TTF_Init() < 0) {
        puts("\t\t\tERROR");
        SDL_Quit();
    } else {
        puts("\t\t\tOK");
    }
}

extern "C" void font_system_quit(void)
{
    TTF_Quit();
}

extern "C" int hw_run_program(const char *path)
{
    execl(path, path, static_cast<char *>(nullptr));
    return -1;
}

extern "C" int hw_return_to_menu(void)
{
    // A failed change of directory is not fatal: the exec still tries the absolute path.
    int changed = chdir(kMenuDir);
    (void)changed;
    return hw_run_program(kMenuProgram);
}
