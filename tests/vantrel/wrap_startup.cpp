// wrap_startup.cpp - wrappers for the calls that the start-up steps test,
// and the stand-in joystick of wrap_startup.h.

#include "fault.h"
#include "wrap_startup.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

namespace {

// Set by offer_next and cleared by the next SDL_JoystickOpen, so one offer serves exactly one
// open; every later open goes to the real SDL.
bool stand_in_offered;
int stand_in; // its address is the handle; nothing reads through it

} // namespace

namespace joystick_stand_in {

void offer_next()
{
    stand_in_offered = true;
}

} // namespace joystick_stand_in

extern "C" {

int __real_SDL_Init(Uint32 flags);
SDL_Surface *__real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
void __real_SDL_Quit(void);
int __real_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);
void __real_Mix_CloseAudio(void);
int __real_Mix_AllocateChannels(int numchans);
int __real_TTF_Init(void);
SDL_Joystick *__real_SDL_JoystickOpen(int index);

// When fault::take returns true for this call's name, the wrapper returns SDL's failure value (-1
// here, null for the video mode) and never reaches the real function.
int __wrap_SDL_Init(Uint32 flags)
{
    return fault::take("SDL_Init") ? -1 : __real_SDL_Init(flags);
}

SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    return fault::take("SDL_SetVideoMode") ? nullptr : __real_SDL_SetVideoMode(width, height, bpp, flags);
}

void __wrap_SDL_Quit(void)
{
    // The take's result is ignored: a void call has no failure to report, so the real call always
    // runs.
    fault::take("SDL_Quit");
    __real_SDL_Quit();
}

int __wrap_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
    return fault::take("Mix_OpenAudio") ? -1 : __real_Mix_OpenAudio(frequency, format, channels, chunksize);
}

void __wrap_Mix_CloseAudio(void)
{
    fault::take("Mix_CloseAudio");
    __real_Mix_CloseAudio();
}

int __wrap_Mix_AllocateChannels(int numchans)
{
    return fault::take("Mix_AllocateChannels") ? -1 : __real_Mix_AllocateChannels(numchans);
}

int __wrap_TTF_Init(void)
{
    return fault::take("TTF_Init") ? -1 : __real_TTF_Init();
}

SDL_Joystick *__wrap_SDL_JoystickOpen(int index)
{
    if (stand_in_offered) {
        stand_in_offered = false;
        return reinterpret_cast<SDL_Joystick *>(&stand_in);
    }
    return __real_SDL_JoystickOpen(index);
}

} // extern "C"
