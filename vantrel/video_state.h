// video_state.h - inside the library: whether SDL's calls that need a video
// mode may be made.
#pragma once

#include <SDL.h>

// SDL 1.2's calls that need a video mode (SDL_DisplayFormat, SDL_SetGamma)
// read the video device without asking whether SDL's video is started, and
// crash when it is not. True when it is; otherwise SDL's error text says what
// SDL itself says when no mode is set.
inline bool video_mode_possible()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    SDL_SetError("No video mode has been set");
    return false;
}
