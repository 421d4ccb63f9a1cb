# The GP2X video driver stands first in SDL's list of video drivers, before
# the dummy driver; the list still ends with a null.
sdl_edit(src/video/SDL_sysvideo.h
  FIND [=[
#if SDL_VIDEO_DRIVER_DUMMY
extern VideoBootStrap DUMMY_bootstrap;
#endif
]=]
  REPLACE [=[
#if SDL_VIDEO_DRIVER_GP2X
extern VideoBootStrap GP2X_bootstrap;
#endif
#if SDL_VIDEO_DRIVER_DUMMY
extern VideoBootStrap DUMMY_bootstrap;
#endif
]=])

sdl_edit(src/video/SDL_video.c
  FIND [=[
static VideoBootStrap *bootstrap[] = {
]=]
  REPLACE [=[
static VideoBootStrap *bootstrap[] = {
#if SDL_VIDEO_DRIVER_GP2X
	&GP2X_bootstrap,
#endif
]=])
