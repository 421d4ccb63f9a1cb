// wrap_input.cpp - the controlled clock of wrap_input.h: SDL_GetTicks as the
// library calls it, real until a test sets a time.

#include "wrap_input.h"

#include <deque>

namespace {

bool faked;
Uint32 current;
std::deque<Uint32> pending;
unsigned long read_count;

} // namespace

namespace fake_clock {

void set(Uint32 now)
{
    faked = true;
    pending.clear();
    current = now;
}

void script(std::initializer_list<Uint32> readings)
{
    faked = true;
    pending.assign(readings);
}

unsigned long reads()
{
    return read_count;
}

} // namespace fake_clock

extern "C" {

Uint32 __real_SDL_GetTicks(void);

Uint32 __wrap_SDL_GetTicks(void)
{
    if (!faked)
        return __real_SDL_GetTicks();
    ++read_count;
    if (!pending.empty()) {
        current = pending.front();
        pending.pop_front();
    }
    return current;
}

} // extern "C"
