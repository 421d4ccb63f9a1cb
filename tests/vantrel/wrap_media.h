// wrap_media.h - make Mix_GetMusicType, as the library calls it, report a
// chosen music type; real until a test sets one. And the SDL_Delay calls made
// from the test binary's code, the library's own among them, so that a test
// can tell whether a call waited without timing it; and its calls of the
// mixer's channel functions, so that a test sees which channel reached them.
#pragma once

#include <SDL_mixer.h>

#include <string>
#include <vector>

namespace fake_music_type {

void set(int type); // the type that every following call reports
void clear();       // back to the mixer's own answer

} // namespace fake_music_type

namespace delay_watch {

void clear();                          // forget the calls so far
const std::vector<Uint32> &calls();    // the milliseconds of each SDL_Delay since

} // namespace delay_watch

namespace channel_watch {

void clear();                              // forget the calls so far
const std::vector<std::string> &calls();   // each Mix_Volume, Mix_Pause, Mix_HaltChannel and
                                           // Mix_FadeOutChannel since, as "Mix_Volume(-1, 5)"

} // namespace channel_watch
