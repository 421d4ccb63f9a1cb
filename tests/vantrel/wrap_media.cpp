// wrap_media.cpp - the reported music type of wrap_media.h: Mix_GetMusicType
// as the library calls it, passed through until a test sets a type; and the
// SDL_Delay calls, recorded and passed through.

#include "wrap_media.h"

namespace {

bool faked;
int reported;
std::vector<Uint32> delays;

} // namespace

namespace fake_music_type {

void set(int type)
{
    faked = true;
    reported = type;
}

void clear()
{
    faked = false;
}

} // namespace fake_music_type

namespace delay_watch {

void clear()
{
    delays.clear();
}

const std::vector<Uint32> &calls()
{
    return delays;
}

} // namespace delay_watch

extern "C" {

Mix_MusicType __real_Mix_GetMusicType(const Mix_Music *music);

Mix_MusicType __wrap_Mix_GetMusicType(const Mix_Music *music)
{
    return faked ? static_cast<Mix_MusicType>(reported) : __real_Mix_GetMusicType(music);
}

void __real_SDL_Delay(Uint32 ms);

void __wrap_SDL_Delay(Uint32 ms)
{
    delays.push_back(ms);
    __real_SDL_Delay(ms);
}

} // extern "C"
