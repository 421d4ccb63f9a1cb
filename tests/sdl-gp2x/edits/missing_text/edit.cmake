# An edit whose expected text SDL does not have.
sdl_edit(src/video/SDL_video.c
  FIND [=[static VideoBootStrap *no_such_list[] = {
]=]
  REPLACE [=[
]=])
