// wrap_media.h - make Mix_GetMusicType, as the library calls it, report a
// chosen music type; real until a test sets one. And the SDL_Delay calls made
// from the test binary's code, the library's own among them, so that a test
// can tell whether a call waited without timing it.
#pragma once

#include <SDL_mixer.h>

#include <vector>

namespace fake_music_type {

void set(int type); // the type that every following call reports
void clear();       // back to the mixer's own answer

} // namespace fake_music_type

namespace delay_watch {

void clear();                          // forget the calls so far
const std::vector<Uint32> &calls();    // the milliseconds of each SDL_Delay since

} // namespace delay_watch
