# An edit whose expected text stands more than once in the file.
sdl_edit(src/video/SDL_video.c
  FIND [=[#include "SDL_]=]
  REPLACE [=[#include "GP2X_]=])
