// wrap_media.cpp - the reported music type of wrap_media.h: Mix_GetMusicType
// as the library calls it, passed through until a test sets a type.

#include "wrap_media.h"

namespace {

bool faked;
int reported;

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

extern "C" {

Mix_MusicType __real_Mix_GetMusicType(const Mix_Music *music);

Mix_MusicType __wrap_Mix_GetMusicType(const Mix_Music *music)
{
    return faked ? static_cast<Mix_MusicType>(reported) : __real_Mix_GetMusicType(music);
}

} // extern "C"
