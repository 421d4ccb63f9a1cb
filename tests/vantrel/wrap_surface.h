// wrap_surface.h - what the library handed to SDL_UpperBlit and SDL_UpdateRect,
// and a failing SDL_RWFromFile or a stream that fills up, for the surface
// tests. The blits and the file opens stay out of fault::calls(), so other
// areas' logs are not changed by them.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

namespace surface_watch {

struct Blit {
    bool whole_source;  // no source rectangle
    SDL_Rect from;      // as handed over, before SDL clips it
    bool no_target_rect;
    SDL_Rect to;
};

struct Update {
    SDL_Surface *surface;
    Sint32 x, y;
    Uint32 w, h;
};

const std::vector<Blit> &blits();      // every SDL_UpperBlit call of the library, in order
const std::vector<Update> &updates();  // every SDL_UpdateRect call of the library, in order

} // namespace surface_watch

namespace file_faults {

void fail_next_open();  // the library's next SDL_RWFromFile returns null
void fill_next_file_after(size_t bytes);  // the next stream it opens takes `bytes`, then refuses every write (a full disk)
// At the full stream's first refused write, another program moves the file
// away (to its name plus ".moved") and puts a file holding `text` in its place.
void replace_file_when_full(const char *text);

} // namespace file_faults

namespace gamma_fake {

void succeed_next();  // the next SDL_SetGamma returns 0 (the dummy driver has no gamma)

} // namespace gamma_fake
