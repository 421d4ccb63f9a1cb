// wrap_media.h - make Mix_GetMusicType, as the library calls it, report a
// chosen music type; real until a test sets one.
#pragma once

#include <SDL_mixer.h>

namespace fake_music_type {

void set(int type); // the type that every following call reports
void clear();       // back to the mixer's own answer

} // namespace fake_music_type
