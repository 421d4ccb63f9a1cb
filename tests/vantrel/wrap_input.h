// wrap_input.h - a controlled clock for the library's SDL_GetTicks calls.
//
// Until a test sets a time, SDL_GetTicks is the real one. Once set, every
// reading gives the scripted values in turn, then stays at the last of them.
#pragma once

#include <SDL.h>

#include <initializer_list>

namespace fake_clock {

void set(Uint32 now);                         // every reading gives `now`
void script(std::initializer_list<Uint32> readings); // the next readings, in order
unsigned long reads();                        // readings of the fake clock so far

} // namespace fake_clock
