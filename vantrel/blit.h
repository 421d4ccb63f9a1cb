// blit.h - inside the library: blits whose positions and sizes are worked out
// in full width, so that none is cut to SDL_Rect's 16-bit fields.
#pragma once

#include <SDL.h>

// Blits the source rectangle (source_x, source_y, width, height) to
// (target_x, target_y). Values that fit SDL_Rect, and whose sums in
// SDL_UpperBlit's clipping fit it too, go to SDL_UpperBlit as they are;
// otherwise the rectangles are clipped first, as SDL_UpperBlit clips them,
// so that what it gets and works out fits. SDL_UpperBlit's result.
int blit_rect(SDL_Surface *target, SDL_Surface *source, long long target_x, long long target_y, long long source_x,
              long long source_y, long long width, long long height);

// The whole source with its top-left corner at (x, y); SDL_UpperBlit's result.
int blit_whole_at(SDL_Surface *target, SDL_Surface *source, long long x, long long y);
